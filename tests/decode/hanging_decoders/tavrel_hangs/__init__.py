'''
A test decoder whose import never ends, as a decoder package that waits on a device or a lock
while it is imported would: the programs must leave it out and list the others. In a folder of
its own, so that only the tests of it wait for it.
'''

import time

time.sleep(3600)

from .pd import Decoder
