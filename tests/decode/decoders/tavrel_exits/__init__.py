'''
A test decoder that annotates the first edges of its channel and then ends its process
with exit status 0, as a decoder that calls os._exit or sys.exit would, without the end of the run.
'''

from .pd import Decoder
