// A game movie that never registers ClientCallJs: it takes _InitGameParams only, says it is ready
// (game command 3) as it starts, and ends the window (game command 1) from inside
// _InitGameParams when the parameters are "end=1". The launcher's notifications to it can only be
// dropped.
import flash.display.Sprite;
import flash.external.ExternalInterface;

class Main extends Sprite {
	static function main() {
		flash.Lib.current.addChild(new Main());
	}

	public function new() {
		super();
		graphics.beginFill(0x3C8C50);
		graphics.drawRect(20, 20, 200, 120);
		graphics.endFill();
		if (!ExternalInterface.available)
			return;
		ExternalInterface.addCallback("_InitGameParams", onInitGameParams);
		ExternalInterface.call("JsCallClient", "3");
	}

	function onInitGameParams(text:String):String {
		if (text == "end=1")
			ExternalInterface.call("JsCallClient", "1");
		return "ok";
	}
}
