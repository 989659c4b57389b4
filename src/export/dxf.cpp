#include "export/dxf.h"
