import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrel_floods'
    name = 'Floods'
    longname = 'Annotations without end'
    desc = 'Puts annotations of a given length for ever, without reading a sample.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug']
    channels = (
        {'id': 'data', 'name': 'Data', 'desc': 'Any line'},
    )
    options = (
        {'id': 'length', 'desc': 'Characters of each text', 'default': 16},
    )
    annotations = (
        ('flood', 'Flood'),
    )
    annotation_rows = (
        ('floods', 'Floods', (0,)),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        fill = 'x' * max(self.options['length'] - 12, 0)
        n = 0
        while True:
            self.put(n, n + 1, self.out_ann, [0, ['flood %06d ' % (n % 1000000) + fill, 'f']])
            n += 1
