import subprocess
import time
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrel_spawns'
    name = 'Spawns'
    longname = 'Starts a child, never returns'
    desc = 'Starts a long sleep of its own, then loops for ever or reads the samples.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug']
    channels = (
        {'id': 'data', 'name': 'Data', 'desc': 'Any line'},
    )
    options = (
        {'id': 'loop', 'desc': 'Never return', 'default': 'yes', 'values': ('yes', 'no')},
    )
    annotations = (
        ('child', 'Child'),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        child = subprocess.Popen(['sleep', '1000'])
        # Its process id, which the run hands over at its end or its next progress.
        self.put(0, 0, self.out_ann, [0, ['child %d' % child.pid]])
        if self.options['loop'] == 'yes':
            while True:
                time.sleep(0.01)
        # Otherwise it reads the samples to their end, its child left running.
        while True:
            self.wait({0: 'e'})
