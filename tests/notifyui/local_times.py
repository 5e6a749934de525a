# The oracle of the local date and time texts: argv[1] is a TZ zone, the
# rest are seconds since 1970; prints for each "%a, %d %b %Y %H:%M:%S" of
# that moment in the zone under LC_ALL=C.
import locale
import os
import sys
import time

os.environ['TZ'] = sys.argv[1]
os.environ['LC_ALL'] = 'C'
time.tzset()
locale.setlocale(locale.LC_ALL, 'C')
for seconds in sys.argv[2:]:
    moment = time.localtime(int(seconds))
    print(time.strftime('%a, %d %b %Y', moment) + ' ' + time.strftime('%H:%M:%S', moment))
