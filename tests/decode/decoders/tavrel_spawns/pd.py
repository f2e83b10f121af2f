import subprocess
import time
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrel_spawns'
    name = 'Spawns'
    longname = 'Starts a child, never returns'
    desc = 'Starts a long sleep of its own, then loops for ever.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug']
    channels = (
        {'id': 'data', 'name': 'Data', 'desc': 'Any line'},
    )
    annotations = (
        ('child', 'Child'),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        subprocess.Popen(['sleep', '1000'])
        while True:
            time.sleep(0.01)
