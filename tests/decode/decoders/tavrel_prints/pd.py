import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrel_prints'
    name = 'Prints'
    longname = 'Prints to standard output'
    desc = 'Prints lines around each annotation of an edge.'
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
        # Without a newline: it would run into the next line of whatever shares the output.
        print('tavrel_prints starts', end='', flush=True)

    def decode(self):
        n = 0
        while True:
            self.wait({0: 'e'})
            print('edge', n, 'at', self.samplenum, flush=(n % 2 == 0))
            self.put(self.samplenum, self.samplenum, self.out_ann, [0, ['edge %d' % n]])
            n += 1
