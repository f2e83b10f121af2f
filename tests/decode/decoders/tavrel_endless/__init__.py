'''
A test decoder that never returns from decode() and never waits for samples, to check
that a run can be stopped whatever the decoder does.
'''

from .pd import Decoder
