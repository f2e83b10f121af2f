import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrel_huge'
    name = 'Huge'
    longname = 'One huge annotation'
    desc = 'Puts one annotation of a given size, then ends.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug']
    channels = (
        {'id': 'data', 'name': 'Data', 'desc': 'Any line'},
    )
    options = (
        {'id': 'megabytes', 'desc': 'Megabytes of its text', 'default': 1},
    )
    annotations = (
        ('huge', 'Huge'),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        self.put(0, 1, self.out_ann, [0, ['h' * (self.options['megabytes'] << 20)]])
        while True:
            self.wait({0: 'e'})
