'''
A test decoder that puts one annotation whose text has a given number of megabytes,
to check that a large record is read in time and memory that grow with its size only.
'''

from .pd import Decoder
