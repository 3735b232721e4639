#include "qsnhomecellresult.h"
