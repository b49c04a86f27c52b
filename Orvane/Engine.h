#pragma once
// Start-up and shutdown of the engine's global objects. EngineStartup makes them
// in a fixed order (the default material library, then the render object);
// EngineShutdown destroys them in reverse. Between the two calls
// DefaultMatLibPtr and CurrentRender are valid; outside them they are null.

class RENDER;

int EngineStartup();      // 1 when the engine is ready (also when it already was), 0 on failure
void EngineShutdown();    // destroys what EngineStartup made; harmless when not started
RENDER* EngineRender();   // the render object made at start-up, or null
