-- Measures a 32-bit float WAV file: frames, peak, mean (DC) and whether every
-- sample is finite. Prints "MEASURED frames peak mean finite"; the marker sets the
-- line apart from the host's own messages, which may come after it.
local file = assert (io.open (os.getenv ("DORRIK_WAV"), "rb"))
local data = file:read ("a")
file:close ()
assert (data:sub (1, 4) == "RIFF" and data:sub (9, 12) == "WAVE", "not a WAV file")

local pos, channels, bits, format = 13, nil, nil, nil
local samples, peak, sum, finite = 0, 0.0, 0.0, true
while pos + 8 <= #data do
	local id, size = data:sub (pos, pos + 3), string.unpack ("<I4", data, pos + 4)
	local body = pos + 8
	if id == "fmt " then
		format, channels = string.unpack ("<I2I2", data, body)
		bits = string.unpack ("<I2", data, body + 14)
	elseif id == "data" then
		assert (bits == 32 and (format == 3 or format == 0xfffe), "expected 32-bit float samples")
		for at = body, body + size - 4, 4 do
			local x = string.unpack ("<f", data, at)
			if x ~= x or x == math.huge or x == -math.huge then finite = false
			else
				peak = math.max (peak, math.abs (x))
				sum = sum + x
			end
			samples = samples + 1
		end
	end
	pos = body + size + (size % 2)
end
local frames = channels and samples // channels or 0
print (string.format ("MEASURED %d %.6g %.6g %s", frames, peak, samples > 0 and sum / samples or 0, finite and "finite" or "not-finite"))
