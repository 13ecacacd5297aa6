#include "ui/FileExt.h"
