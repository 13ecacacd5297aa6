#include "ui/SrtReader.h"
