#!/bin/sh
echo "vorn_mix_tool: the bundle tool is not built yet" >&2
exit 1
