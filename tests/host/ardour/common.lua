-- Shared by the Ardour session scripts: the plug-in on the track and a dump of its parameters.

function dorrik_insert (session)
	for route in session:get_routes ():iter () do
		local proc = route:nth_plugin (0)
		if not proc:isnil () and proc:display_name () == "Dorrik" then
			return route, proc:to_insert ()
		end
	end
	return nil, nil
end

-- Every parameter as the host sees it, one "label<TAB>value" line each.
function dump_parameters (insert, path)
	local plug = insert:plugin (0)
	local file = assert (io.open (path, "w"))
	for i = 0, plug:parameter_count () - 1 do
		local value = ARDOUR.LuaAPI.get_plugin_insert_param (insert, i, true)
		file:write (string.format ("%s\t%.9g\n", plug:parameter_label (i), value))
	end
	file:close ()
end

function parameter_index (insert, label)
	local plug = insert:plugin (0)
	for i = 0, plug:parameter_count () - 1 do
		if plug:parameter_label (i) == label then return i end
	end
	return nil
end

function wait (ms) ARDOUR.LuaAPI.usleep (ms * 1000) end
