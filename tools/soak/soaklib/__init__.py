"""The parts of tools/soak/soak: players on pipes, the arbiter, the game loop with one adapter per
protocol, the worker that plays games one after another, and the report."""
