#include "ui/SubReader.h"
