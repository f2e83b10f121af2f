import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrel_raises'
    name = 'Raises'
    longname = 'Raises after three edges'
    desc = 'Annotates three edges, then raises an exception.'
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
    annotation_rows = (
        ('edges', 'Edges', (0,)),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        for n in range(3):
            self.wait({0: 'e'})
            self.put(self.samplenum, self.samplenum, self.out_ann, [0, ['edge %d' % n]])
        raise ValueError('tavrel_raises gave up on purpose')
