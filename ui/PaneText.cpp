#include "ui/PaneText.h"
