// The demo Flash launcher movie ("config/launcher.swf" of the BoPlaySwf variant). The launcher
// shows it over the whole screen and takes its pure white out, so only the panel drawn here is
// seen. The buttons make the movie's external calls: "!n" opens link n, "minimal" minimises,
// "quit" ends the launcher and "end" hands over to the login window, which also happens by itself
// after a countdown so that unattended runs go on.
import flash.display.Sprite;
import flash.display.StageAlign;
import flash.display.StageScaleMode;
import flash.events.Event;
import flash.events.MouseEvent;
import flash.events.TimerEvent;
import flash.external.ExternalInterface;
import flash.text.TextField;
import flash.text.TextFieldAutoSize;
import flash.text.TextFormat;
import flash.utils.Timer;

class Main extends Sprite {
	static inline var PANEL_WIDTH = 520;
	static inline var PANEL_HEIGHT = 300;
	static inline var COUNTDOWN_SECONDS = 8;

	var panel:Sprite;
	var countdown:TextField;
	var secondsLeft = COUNTDOWN_SECONDS;
	var timer:Timer;

	static function main() {
		flash.Lib.current.addChild(new Main());
	}

	public function new() {
		super();
		panel = new Sprite();
		panel.graphics.beginFill(0x263A52);
		panel.graphics.drawRoundRect(0, 0, PANEL_WIDTH, PANEL_HEIGHT, 24, 24);
		panel.graphics.endFill();
		addChild(panel);

		var title = label("示例游戏", 28, 0xE8EEF5);
		title.x = (PANEL_WIDTH - title.width) / 2;
		title.y = 24;
		panel.addChild(title);

		addButton("进入游戏", 150, 90, 220, 56, function() finish("end"));
		var names = ["新闻", "论坛", "充值", "客服"];
		for (i in 0...names.length)
			addLinkButton(names[i], i + 1);
		addButton("最小化", 300, 236, 90, 32, function() call("minimal"));
		addButton("退出", 400, 236, 90, 32, function() finish("quit"));

		countdown = label("", 14, 0xFFD479);
		countdown.x = 30;
		countdown.y = 242;
		panel.addChild(countdown);

		timer = new Timer(1000);
		timer.addEventListener(TimerEvent.TIMER, tick);
		timer.start();
		showCountdown();

		addEventListener(Event.ADDED_TO_STAGE, placed);
	}

	function placed(_) {
		stage.scaleMode = StageScaleMode.NO_SCALE;
		stage.align = StageAlign.TOP_LEFT;
		stage.addEventListener(Event.RESIZE, function(_) centre());
		centre();
	}

	function centre() {
		panel.x = Std.int((stage.stageWidth - PANEL_WIDTH) / 2);
		panel.y = Std.int((stage.stageHeight - PANEL_HEIGHT) / 2);
	}

	function tick(_) {
		secondsLeft--;
		if (secondsLeft <= 0)
			finish("end");
		else
			showCountdown();
	}

	function showCountdown() {
		countdown.text = secondsLeft + " 秒后自动进入";
	}

	function finish(name:String) {
		timer.stop();
		call(name);
	}

	function call(name:String) {
		if (ExternalInterface.available)
			ExternalInterface.call(name);
	}

	function label(text:String, size:Int, colour:Int):TextField {
		var field = new TextField();
		field.defaultTextFormat = new TextFormat("_sans", size, colour, true);
		field.autoSize = TextFieldAutoSize.LEFT;
		field.selectable = false;
		field.mouseEnabled = false;
		field.text = text;
		return field;
	}

	function addLinkButton(text:String, link:Int) {
		addButton(text, 30 + (link - 1) * 120, 170, 100, 36, function() call("!" + link));
	}

	function addButton(text:String, x:Float, y:Float, w:Float, h:Float, action:Void->Void) {
		var button = new Sprite();
		button.graphics.beginFill(0x3D6B9E);
		button.graphics.drawRoundRect(0, 0, w, h, 10, 10);
		button.graphics.endFill();
		button.x = x;
		button.y = y;
		button.buttonMode = true;
		var caption = label(text, Std.int(h * 0.4), 0xFFFFFF);
		caption.x = (w - caption.width) / 2;
		caption.y = (h - caption.height) / 2;
		button.addChild(caption);
		button.addEventListener(MouseEvent.CLICK, function(_) action());
		panel.addChild(button);
	}
}
