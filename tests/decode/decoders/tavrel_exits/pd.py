import os
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrel_exits'
    name = 'Exits'
    longname = 'Exits after three edges'
    desc = 'Annotates three edges, then ends its process with status 0.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug']
    channels = (
        {'id': 'data', 'name': 'Data', 'desc': 'Any line'},
    )
    annotations = (
        ('edge', 'Edge'),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        for n in range(3):
            self.wait({0: 'e'})
            self.put(self.samplenum, self.samplenum, self.out_ann, [0, ['edge %d' % n]])
        os._exit(0)
