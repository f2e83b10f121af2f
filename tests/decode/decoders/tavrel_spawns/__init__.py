'''
A test decoder that starts a long-running child process of its own and then never returns, or
reads the samples to their end, to check that the end of a run ends that child too.
'''

from .pd import Decoder
