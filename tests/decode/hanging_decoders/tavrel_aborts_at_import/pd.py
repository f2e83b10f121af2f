import sigrokdecode as srd

class Decoder(srd.Decoder):
    api_version = 3
    id = 'tavrel_aborts_at_import'
    name = 'Aborts at import'
    longname = 'Aborts at import'
    desc = 'Aborts the process when it is imported.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['Debug']
    channels = (
        {'id': 'data', 'name': 'Data', 'desc': 'Any line'},
    )
    annotations = (
        ('note', 'Note'),
    )

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self):
        n = 0
        while True:
            n += 1
