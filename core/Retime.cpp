#include "core/Retime.h"
