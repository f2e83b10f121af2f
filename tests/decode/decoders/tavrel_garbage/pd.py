import os
import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrel_garbage'
    name = 'Garbage'
    longname = 'Writes garbage, then annotates'
    desc = 'Writes bytes of no record to every descriptor, then annotates edges.'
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
        for fd in range(1, 256):
            try:
                os.write(fd, b'\x00\xffno record\there\n')
            except OSError:
                pass
        for n in range(3):
            self.wait({0: 'e'})
            self.put(self.samplenum, self.samplenum, self.out_ann, [0, ['edge %d' % n]])
