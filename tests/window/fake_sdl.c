/* A library under SDL2's run-time name that has only a few of its functions:
   plotview must stay headless with it rather than call what is missing. */
int SDL_SetHint(const char* name, const char* value) { return name && value; }
int SDL_Init(unsigned int flags) { return flags == 0; }
