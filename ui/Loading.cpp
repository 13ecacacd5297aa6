#include "ui/Loading.h"
