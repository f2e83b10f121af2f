'''
A test decoder whose import aborts the process, as a decoder with a broken native module would:
the programs must leave it out and list the others, as they do a decoder that hangs.
'''

import os

os.abort()

from .pd import Decoder
