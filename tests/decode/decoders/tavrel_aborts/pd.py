import os
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrel_aborts'
    name = 'Aborts'
    longname = 'Aborts after three edges'
    desc = 'Annotates three edges, then aborts the process.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug']
    channels = (
        {'id': 'data', 'name': 'Data', 'desc': 'Any line with edges'},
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
        os.abort()
