'''
A test decoder that annotates the first edges of its channel and then raises, to check
that an exception inside a decoder comes back as a message.
'''

from .pd import Decoder
