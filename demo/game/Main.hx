// The demo game movie: a small stand-in for a real game client. It talks to the launcher through
// ExternalInterface (JsCallClient out; _InitGameParams and ClientCallJs in) and loads its
// resources from the launcher's loopback resource service.
//
// Game parameters (the flashVars text, "key=value&key=value"):
//   connectPort  port of the resource service (required for loading resources)
//   demoFiles    comma-separated resource paths to request (default: DEFAULT_FILES)
//   demoAuto=1   unattended: play through every step and end with game command 1
import flash.display.Loader;
import flash.display.Sprite;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.MouseEvent;
import flash.events.ProgressEvent;
import flash.events.SecurityErrorEvent;
import flash.events.TimerEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.text.TextField;
import flash.text.TextFormat;
import flash.utils.ByteArray;
import flash.utils.Endian;
import flash.utils.Timer;

class Main extends Sprite {
	static inline var DEFAULT_FILES = "pictures/banner.png,pictures/hero.png,texts/welcome.txt,movies/spinner.swf";
	static inline var FRAME_MARKER = 0xCCEECCFF;
	static inline var CMD_SET_ADDRESSES = 1;
	static inline var CMD_GET_FILE = 2;

	var log:TextField;
	var gallery:Sprite;
	var prompt:Sprite;
	var params:Map<String, String> = new Map();
	var socket:Socket;
	var inbox:ByteArray;
	var greeted = false;
	var requested:Array<String> = [];
	var arrived = 0;
	var failed = 0;
	var bytes = 0;
	var auto = false;
	var autoStarted = false;

	static function main() {
		flash.Lib.current.addChild(new Main());
	}

	public function new() {
		super();
		var format = new TextFormat("_sans", 13, 0xE8E8E8);
		log = new TextField();
		log.defaultTextFormat = format;
		log.x = 10;
		log.y = 40;
		log.width = 480;
		log.height = 420;
		log.multiline = true;
		log.wordWrap = true;
		addChild(log);
		gallery = new Sprite();
		gallery.x = 500;
		gallery.y = 40;
		addChild(gallery);
		addChild(button("全屏 Full screen", 10, 6, function() game(["10", "5"])));
		addChild(button("退出全屏 Window", 150, 6, function() game(["10", "4"])));
		addChild(button("身份 Identity", 290, 6, function() game(["7"])));

		say("演示游戏 Demo game");
		if (!ExternalInterface.available) {
			say("ExternalInterface is not available");
			return;
		}
		ExternalInterface.addCallback("_InitGameParams", onInitGameParams);
		ExternalInterface.addCallback("ClientCallJs", onClientCallJs);
		game(["3"]); // ready: close requests and function keys now come to the game
	}

	// --- launcher to game -------------------------------------------------------------------

	function onInitGameParams(text:String):String {
		say("参数 parameters: " + text);
		for (pair in text.split("&")) {
			var at = pair.indexOf("=");
			if (at > 0)
				params.set(pair.substr(0, at), pair.substr(at + 1));
		}
		auto = params.get("demoAuto") == "1";
		game(["6", "Demo"]);
		game(["7"]);
		connect();
		if (auto)
			new Steps([4000], startAutoSteps); // finish the steps even if resources never arrive
		return "ok " + Lambda.count(params);
	}

	function onClientCallJs(code:String, ?a:String, ?b:String, ?c:String):String {
		switch (code) {
			case "1":
				say("关闭请求 close request");
				if (auto)
					game(["1"]);
				else
					showClosePrompt();
			case "5":
				say("身份 identity: mac=" + a + " address=" + b + " from=" + c);
			case "6":
				var key = Std.parseInt(a);
				say("功能键 function key F" + (key + 1));
			default:
				say("notification " + code);
		}
		return "ok";
	}

	// --- game to launcher -------------------------------------------------------------------

	function game(args:Array<String>) {
		switch (args.length) {
			case 1: ExternalInterface.call("JsCallClient", args[0]);
			case 2: ExternalInterface.call("JsCallClient", args[0], args[1]);
			default: ExternalInterface.call("JsCallClient", args[0], args[1], args[2]);
		}
	}

	function startAutoSteps() {
		if (autoStarted)
			return;
		autoStarted = true;
		say("unattended: taskbar flash, full screen, window, quit");
		game(["9"]);
		new Steps([800, 1500, 1500], function() {}, [
			function() game(["10", "5"]),
			function() game(["10", "4"]),
			function() game(["1"])
		]);
	}

	function showClosePrompt() {
		if (prompt != null)
			return;
		prompt = new Sprite();
		prompt.graphics.beginFill(0x303040, 0.95);
		prompt.graphics.drawRect(0, 0, 300, 80);
		prompt.x = 250;
		prompt.y = 200;
		prompt.addChild(button("退出 Quit", 20, 30, function() game(["1"])));
		prompt.addChild(button("重新登录 Relogin", 160, 30, function() game(["2"])));
		addChild(prompt);
	}

	// --- resources through the loopback service ---------------------------------------------

	function connect() {
		var port = Std.parseInt(params.get("connectPort"));
		if (port == null) {
			say("no connectPort: no resources");
			return;
		}
		var files = params.exists("demoFiles") ? params.get("demoFiles") : DEFAULT_FILES;
		requested = [for (f in files.split(",")) if (f.length > 0) f];
		inbox = new ByteArray();
		inbox.endian = Endian.LITTLE_ENDIAN;
		socket = new Socket();
		socket.endian = Endian.LITTLE_ENDIAN;
		socket.addEventListener(Event.CONNECT, onConnect);
		socket.addEventListener(ProgressEvent.SOCKET_DATA, onData);
		socket.addEventListener(IOErrorEvent.IO_ERROR, function(e) say("socket error: " + e.text));
		socket.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(e) say("socket refused: " + e.text));
		socket.addEventListener(Event.CLOSE, function(_) say("socket closed"));
		socket.connect("127.0.0.1", port);
	}

	function onConnect(_) {
		say("connected, hello sent, " + requested.length + " requests pipelined");
		socket.writeUTFBytes("QZJH");
		// Requests go out together: each round trip through the player is slow, the service
		// answers them in turn.
		for (i in 0...requested.length) {
			var body = frameBody(CMD_GET_FILE);
			body.writeUnsignedInt(i);
			body.writeUnsignedInt(requested.length);
			body.writeUnsignedInt(0xD0D0);
			writeString(body, "demo");
			writeString(body, requested[i]);
			sendFrame(body);
		}
		socket.flush();
	}

	function onData(_) {
		socket.readBytes(inbox, inbox.length);
		if (!greeted) {
			if (Std.int(inbox.length) < 4)
				return;
			inbox.position = 0;
			var greeting = inbox.readUTFBytes(4);
			say("greeting " + greeting);
			greeted = true;
			compact(4);
		}
		while (Std.int(inbox.length) >= 8) {
			inbox.position = 0;
			var marker:Int = cast inbox.readUnsignedInt();
			if (marker != FRAME_MARKER) {
				say("bad frame marker");
				socket.close();
				return;
			}
			var length:Int = cast inbox.readUnsignedInt();
			if (Std.int(inbox.length) - 8 < length)
				return;
			var command = inbox.readUnsignedByte();
			if (command == CMD_GET_FILE)
				onFileReply();
			compact(8 + length);
		}
	}

	function onFileReply() {
		var index:Int = cast inbox.readUnsignedInt();
		inbox.readUnsignedInt();
		inbox.readUnsignedInt();
		readString(); // tag
		var status = inbox.readUnsignedByte();
		var size:Int = cast inbox.readUnsignedInt();
		var path = index < requested.length ? requested[index] : "?";
		if (status != 0) {
			failed++;
			say("failed " + path + " (" + readString() + ")");
		} else {
			arrived++;
			bytes += size;
			var data = new ByteArray();
			if (size > 0)
				inbox.readBytes(data, 0, size);
			say("got " + path + ", " + size + " bytes");
			show(path, data);
		}
		if (arrived + failed == requested.length) {
			var summary = "arrived=" + arrived + " failed=" + failed + " bytes=" + bytes;
			say("all resources: " + summary);
			flash.Lib.fscommand("demoResources", summary);
			if (auto)
				startAutoSteps();
		}
	}

	function show(path:String, data:ByteArray) {
		var lower = path.toLowerCase();
		if (StringTools.endsWith(lower, ".txt")) {
			data.position = 0;
			say("  " + data.readUTFBytes(data.length).split("\n")[0]);
		} else if (StringTools.endsWith(lower, ".png") || StringTools.endsWith(lower, ".jpg")
			|| StringTools.endsWith(lower, ".swf")) {
			var loader = new Loader();
			loader.y = gallery.height + (gallery.numChildren > 0 ? 8 : 0);
			loader.contentLoaderInfo.addEventListener(IOErrorEvent.IO_ERROR, function(e) say("  cannot show " + path));
			loader.loadBytes(data);
			gallery.addChild(loader);
		}
	}

	// --- wire helpers -----------------------------------------------------------------------

	function frameBody(command:Int):ByteArray {
		var body = new ByteArray();
		body.endian = Endian.LITTLE_ENDIAN;
		body.writeByte(command);
		return body;
	}

	function sendFrame(body:ByteArray) {
		socket.writeUnsignedInt(FRAME_MARKER);
		socket.writeUnsignedInt(body.length);
		socket.writeBytes(body);
	}

	static function writeString(out:ByteArray, text:String) {
		var utf8 = new ByteArray();
		utf8.writeUTFBytes(text);
		out.writeShort(utf8.length);
		out.writeBytes(utf8);
		out.writeByte(0);
	}

	function readString():String {
		var length = inbox.readUnsignedShort();
		var text = inbox.readUTFBytes(length);
		if (inbox.position < inbox.length)
			inbox.readUnsignedByte();
		return text;
	}

	function compact(consumed:Int) {
		var rest = new ByteArray();
		rest.endian = Endian.LITTLE_ENDIAN;
		var total:Int = inbox.length;
		if (total > consumed)
			rest.writeBytes(inbox, consumed, total - consumed);
		inbox = rest;
	}

	// --- display helpers --------------------------------------------------------------------

	function say(text:String) {
		log.appendText(text + "\n");
		log.scrollV = log.maxScrollV;
	}

	static function button(label:String, x:Float, y:Float, action:Void->Void):Sprite {
		var b = new Sprite();
		var text = new TextField();
		text.defaultTextFormat = new TextFormat("_sans", 12, 0xFFFFFF);
		text.text = label;
		text.width = 124;
		text.height = 22;
		text.selectable = false;
		text.mouseEnabled = false;
		b.graphics.beginFill(0x4060A0);
		b.graphics.drawRoundRect(0, 0, 128, 24, 6, 6);
		b.addChild(text);
		b.x = x;
		b.y = y;
		b.buttonMode = true;
		b.addEventListener(MouseEvent.CLICK, function(_) action());
		return b;
	}
}

// Runs `actions` one after another with the given delays (ms), then `done`.
class Steps {
	public function new(delays:Array<Int>, done:Void->Void, ?actions:Array<Void->Void>) {
		var step = 0;
		var timer = new Timer(delays[0], 1);
		timer.addEventListener(TimerEvent.TIMER, function(_) {
			if (actions != null && step < actions.length)
				actions[step]();
			step++;
			if (step < delays.length) {
				timer.delay = delays[step];
				timer.reset();
				timer.start();
			} else {
				done();
			}
		});
		timer.start();
	}
}
