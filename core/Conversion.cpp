#include "core/Conversion.h"
