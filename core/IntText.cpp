#include "core/IntText.h"
