'''
A test decoder that annotates the first edges of its channel and then aborts its process,
as a decoder that crashes the interpreter would.
'''

from .pd import Decoder
