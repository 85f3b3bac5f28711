-- The saved session reopened in a new process: dump what the host sees, and
-- save a snapshot so that the plug-in's own state can be compared.
local here = os.getenv ("DORRIK_LUA_DIR")
dofile (here .. "/common.lua")

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy backend")
local s = load_session (os.getenv ("DORRIK_SESSION_DIR"), "reopen")
if not s then print ("HOST: session did not load") os.exit (3) end
wait (500)

local route, insert = dorrik_insert (s)
if not insert then print ("PLUGIN: Dorrik was not loaded") close_session () os.exit (4) end
dump_parameters (insert, os.getenv ("DORRIK_DUMP"))
s:save_state ("reopened", false, false, false, false, false)
close_session ()
