// 64-bit-significand arithmetic steps, done in integers.
#pragma once
