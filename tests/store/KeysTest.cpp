#include "StoreEnvironment.h"
