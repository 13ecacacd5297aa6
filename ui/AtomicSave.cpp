#include "ui/AtomicSave.h"
