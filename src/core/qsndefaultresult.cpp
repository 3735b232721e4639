#include "qsndefaultresult.h"
