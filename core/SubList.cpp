#include "core/SubList.h"
