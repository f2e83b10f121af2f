'''
A test decoder that starts a long-running child process of its own and then never
returns, to check that stopping a run ends that child too.
'''

from .pd import Decoder
