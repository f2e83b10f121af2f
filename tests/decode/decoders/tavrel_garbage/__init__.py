'''
A test decoder that writes bytes of no record to every file descriptor it has and then
annotates as usual, to check that a run reports output it cannot read.
'''

from .pd import Decoder
