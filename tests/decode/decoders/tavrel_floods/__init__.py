'''
A test decoder that puts annotations without end and never waits for samples, to check
that the programs stream them and keep a bounded number.
'''

from .pd import Decoder
