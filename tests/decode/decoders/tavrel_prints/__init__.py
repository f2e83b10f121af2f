'''
A test decoder that prints to standard output before and between its annotations, as
a decoder left with debugging prints would, to check that its annotations still arrive.
'''

from .pd import Decoder
