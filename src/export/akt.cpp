#include "export/akt.h"
