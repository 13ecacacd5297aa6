#include "core/SubRip.h"
