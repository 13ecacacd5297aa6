#include "core/MicroDvd.h"
