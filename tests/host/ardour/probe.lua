-- Can Ardour run a session here at all? An empty one, with the dummy backend.
if not AudioEngine:set_backend ("None (Dummy)", "", "") then os.exit (3) end
local s = create_session (os.getenv ("DORRIK_SESSION_DIR") .. "-probe", "probe", 48000)
if not s then os.exit (3) end
close_session ()
print ("HOST OK")
