// The database connection record lives below the settings file and the data layer.
#pragma once

#include "Common/dbconn/kzconnection.h"
