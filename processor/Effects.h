#pragma once

// The effect units that finish each block after the engine.

#include "processor/BypassFade.h"
#include "processor/Chorus.h"
#include "processor/Delay.h"
#include "processor/Limiter.h"
#include "processor/Reverb.h"
